#!/usr/bin/env python3
"""Reports the cycles among the components of a source tree.

A component is a header with its source file (Name.h and Name.cpp in one folder). A component
depends on another when one of its files includes the other's header, named from the tree's root
("log/LogLine.h") or beside it ("LogLine.h"). Headers from outside the tree are left out. Each group
of components that reach one another is printed with one include line of each of its steps;
the exit code is 1 when there is a group, 0 when there is none and 2 on wrong usage.
"""

import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".cxx"}
HEADER_SUFFIXES = {".h", ".hpp"}


def components(root):
    """Each component's name (its path from the root without the suffix) and its files."""
    found = {}
    for path in sorted(root.rglob("*")):
        if path.is_file() and path.suffix in SOURCE_SUFFIXES:
            name = path.relative_to(root).with_suffix("").as_posix()
            found.setdefault(name, []).append(path)
    return found


def header_component(root, including, target, found):
    """The component whose header an include line names, or None for a header outside the tree."""
    for base in (root, including.parent):
        candidate = (base / target).resolve()
        if candidate.suffix in HEADER_SUFFIXES and candidate.is_file():
            try:
                name = candidate.relative_to(root.resolve()).with_suffix("").as_posix()
            except ValueError:
                continue
            if name in found:
                return name
    return None


def dependencies(root, found):
    """For each component, the components it includes, each with the line that includes it."""
    graph = {name: {} for name in found}
    for name, files in found.items():
        for path in files:
            text = path.read_text(encoding="utf-8", errors="replace")
            for match in INCLUDE.finditer(text):
                other = header_component(root, path, match.group(1), found)
                if other is not None and other != name and other not in graph[name]:
                    line = text.count("\n", 0, match.start()) + 1
                    where = f"{path.relative_to(root).as_posix()}:{line}"
                    graph[name][other] = f'{where} includes "{match.group(1)}"'
    return graph


def strongly_connected(graph):
    """The groups of two or more components that reach one another (Tarjan's algorithm, iterative)."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    groups = []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = counter
                    counter += 1
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(graph[successor]))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[node] = min(low[node], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return groups


def cycle_in(group, graph):
    """One cycle through the group's first component, as the list of its steps."""
    members = set(group)
    start = group[0]
    # Breadth-first from the start back to it, within the group.
    previous = {}
    frontier = [start]
    while frontier:
        following = []
        for node in frontier:
            for successor in sorted(graph[node]):
                if successor not in members:
                    continue
                if successor == start:
                    path = [node]
                    while path[-1] != start:
                        path.append(previous[path[-1]])
                    path.reverse()
                    return [(a, b) for a, b in zip(path, path[1:] + [start])]
                if successor not in previous:
                    previous[successor] = node
                    following.append(successor)
        frontier = following
    return []


def main(arguments):
    if len(arguments) != 1 or not Path(arguments[0]).is_dir():
        print("usage: component_cycles.py SOURCE_FOLDER", file=sys.stderr)
        return 2
    root = Path(arguments[0])
    found = components(root)
    graph = dependencies(root, found)
    groups = strongly_connected(graph)
    for group in groups:
        print(f"component cycle among {', '.join(group)}:")
        for a, b in cycle_in(group, graph):
            print(f"  {graph[a][b]}")
    edges = sum(len(targets) for targets in graph.values())
    print(f"{len(found)} components, {edges} dependencies, {len(groups)} cycles")
    return 1 if groups else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
