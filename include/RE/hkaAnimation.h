/*
 * Maps the part of the engine's animation records that leads from a binding to its animation, on
 * to the annotation tracks and down to the time and text of an annotation. The pad members only
 * hold the distance to the next named field.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "RE/hkArray.h"
#include "RE/hkStringPtr.h"

namespace RE
{
	struct hkaAnnotation
	{
		float time;
		std::uint32_t pad04;
		hkStringPtr text;
	};
	static_assert(sizeof(hkaAnnotation) == 0x10);
	static_assert(offsetof(hkaAnnotation, time) == 0x00);
	static_assert(offsetof(hkaAnnotation, text) == 0x08);

	struct hkaAnnotationTrack
	{
		std::uint64_t pad00;
		hkArray<hkaAnnotation> annotations;
	};
	static_assert(sizeof(hkaAnnotationTrack) == 0x18);
	static_assert(offsetof(hkaAnnotationTrack, annotations) == 0x08);
	// The array begins at 0x08 and its size lies 0x08 further in, hence 0x10.
	static_assert(offsetof(hkaAnnotationTrack, annotations) + offsetof(hkArray<hkaAnnotation>, size) == 0x10);

	struct hkaAnimation
	{
		std::uint8_t pad00[0x28];
		hkArray<hkaAnnotationTrack> annotationTracks;
	};
	static_assert(offsetof(hkaAnimation, annotationTracks) == 0x28);
	static_assert(offsetof(hkaAnimation, annotationTracks) + offsetof(hkArray<hkaAnnotationTrack>, size) == 0x30);

	struct hkaAnimationBinding
	{
		std::uint8_t pad00[0x18];
		hkaAnimation* animation;
	};
	static_assert(offsetof(hkaAnimationBinding, animation) == 0x18);
} // namespace RE
