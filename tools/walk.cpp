#include "walk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <vector>

#include "system.h"

namespace plx::cli {
namespace {

struct OpenDirectory {
    std::string path;
    std::string identity;
    std::vector<std::string> names;  // sorted
    std::size_t next = 0;
};

// Depth first, children in byte order of their names. The stack holds the
// directories being walked; their identities catch a link that leads back
// into one of them.
void WalkDirectory(const std::string& root, const std::string& rootIdentity, bool followLinks,
                   WalkVisitor* visitor) {
    std::vector<OpenDirectory> stack;
    std::set<std::string> open;
    const auto enter = [&](const std::string& path, const std::string& identity) {
        OpenDirectory dir{path, identity, {}, 0};
        int error = 0;
        if (!ListDirectory(path, &dir.names, &error)) {
            visitor->Failure(path, error);
            return;
        }
        std::sort(dir.names.begin(), dir.names.end());
        open.insert(identity);
        stack.push_back(std::move(dir));
    };
    enter(root, rootIdentity);
    while (!stack.empty()) {
        OpenDirectory& top = stack.back();
        if (top.next == top.names.size()) {
            open.erase(top.identity);
            stack.pop_back();
            continue;
        }
        const std::string child = JoinPath(top.path, top.names[top.next++]);
        EntryStatus status;
        int error = 0;
        if (!StatusOf(child, followLinks, &status, &error)) {
            visitor->Failure(child, error);
            continue;
        }
        switch (status.kind) {
            case EntryKind::File:
                visitor->File(child);
                break;
            case EntryKind::Directory:
                if (open.count(status.identity) != 0) {
                    visitor->Failure(child, ELOOP);
                } else {
                    enter(child, status.identity);  // may reallocate the stack: top is not used after this
                }
                break;
            case EntryKind::SymbolicLink:
            case EntryKind::Other:
                break;
        }
    }
}

// A path named by the user: followed whatever it is.
void VisitNamedPath(const std::string& path, bool followLinks, WalkVisitor* visitor) {
    EntryStatus status;
    int error = 0;
    if (!StatusOf(path, true, &status, &error)) {
        visitor->Failure(path, error);
        return;
    }
    if (status.kind == EntryKind::Directory) {
        WalkDirectory(path, status.identity, followLinks, visitor);
    } else {
        visitor->File(path);
    }
}

// Reads the list entry by entry, so that a list that is still being
// written (find ... | pellux --files-from -) is served as it comes.
void VisitListedPaths(const std::string& listName, bool nulSeparated, bool followLinks, WalkVisitor* visitor) {
    const bool fromStandardInput = listName == "-";
    if (fromStandardInput) UseBinaryStandardInput();
    std::FILE* list = fromStandardInput ? stdin : std::fopen(listName.c_str(), "rb");
    if (list == nullptr) {
        visitor->Failure(listName, errno);
        return;
    }
    const int separator = nulSeparated ? '\0' : '\n';
    std::string entry;
    for (;;) {
        const int c = std::getc(list);
        if (c == EOF || c == separator) {
            if (!entry.empty()) VisitNamedPath(entry, followLinks, visitor);
            entry.clear();
            if (c == EOF) break;
        } else {
            entry += static_cast<char>(c);
        }
    }
    if (std::ferror(list)) visitor->Failure(listName, errno != 0 ? errno : EIO);
    if (!fromStandardInput) std::fclose(list);
}

}  // namespace

void WalkPaths(const Options& options, WalkVisitor* visitor) {
    for (const std::string& path : options.paths) {
        if (path == "-") {
            visitor->StandardInput();
        } else {
            VisitNamedPath(path, options.followLinks, visitor);
        }
    }
    if (options.filesFrom) VisitListedPaths(*options.filesFrom, options.nulSeparated, options.followLinks, visitor);
}

}  // namespace plx::cli
