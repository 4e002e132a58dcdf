// A module that does nothing: the tests load copies of it from awkward places.
extern "C" __declspec(dllexport) int tcmwd_probe()
{
	return 42;
}
