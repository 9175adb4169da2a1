// SPDX-License-Identifier: BSD-2-Clause
#include "walk.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <vector>

namespace plx::cli {
namespace {

struct OpenDirectory {
    std::string path;
    std::string identity;
    std::vector<std::string> names;  // sorted
    std::size_t next = 0;
};

class Walker {
public:
    Walker(bool followLinks, WalkVisitor* visitor) : followLinks_(followLinks), visitor_(visitor) {}

    // A path named by the user: followed whatever it is.
    void VisitNamedPath(const std::string& path) {
        EntryStatus status;
        int error = 0;
        if (!StatusOf(path, true, &status, &error)) {
            visitor_->Failure(path, error);
            return;
        }
        switch (status.kind) {
            case EntryKind::File: visitor_->File(path, status.identity, true); break;
            case EntryKind::Directory: WalkDirectory(path, status.identity); break;
            default: visitor_->Special(path, status.kind); break;
        }
    }

private:
    // Depth first, children in byte order of their names. The stack holds
    // the directories being walked, and their identities catch a link that
    // leads back into one of them (a loop). Every directory entered in the
    // run is remembered too: links that lead to one from several places
    // would otherwise have it walked once per path, twice as often with
    // every level of such links.
    void WalkDirectory(const std::string& root, const std::string& rootIdentity) {
        std::vector<OpenDirectory> stack;
        std::set<std::string> open;
        const auto enter = [&](const std::string& path, const std::string& identity) {
            if (entered_.count(identity) != 0) {
                visitor_->WalkedBefore(path);
                return;
            }
            OpenDirectory dir{path, identity, {}, 0};
            int error = 0;
            // One that cannot be listed is not searched: reached again, it
            // is tried again and its failure told again.
            if (!ListDirectory(path, &dir.names, &error)) {
                visitor_->Failure(path, error);
                return;
            }
            entered_.insert(identity);
            std::sort(dir.names.begin(), dir.names.end());
            open.insert(identity);
            stack.push_back(std::move(dir));
        };
        enter(root, rootIdentity);
        while (!stack.empty() && !visitor_->Stopped()) {
            OpenDirectory& top = stack.back();
            if (top.next == top.names.size()) {
                open.erase(top.identity);
                stack.pop_back();
                continue;
            }
            const std::string child = JoinPath(top.path, top.names[top.next++]);
            EntryStatus status;
            int error = 0;
            if (!StatusOf(child, followLinks_, &status, &error)) {
                visitor_->Failure(child, error);
                continue;
            }
            if (status.kind == EntryKind::File) {
                visitor_->File(child, status.identity, followLinks_);
            } else if (status.kind == EntryKind::Directory) {
                if (open.count(status.identity) != 0) {
                    visitor_->Failure(child, ELOOP);
                } else {
                    enter(child, status.identity);  // may reallocate the stack: top is not used after this
                }
            }
        }
    }

    bool followLinks_;
    WalkVisitor* visitor_;
    std::set<std::string> entered_;  // identities of the directories walked in this run
};

// Reads the list as it comes, so that a list that is still being written
// (find ... | pellux --files-from -) is served entry by entry, and a list
// that stalls can still be interrupted.
void VisitListedPaths(const std::string& listName, bool nulSeparated, Walker* walker, WalkVisitor* visitor) {
    const bool fromStandardInput = listName == "-";
    if (fromStandardInput) UseBinaryStandardInput();
    const std::int32_t list = fromStandardInput ? StandardInputHandle() : OpenInput(listName);
    if (list < 0) {
        visitor->Failure(listName, errno);
        return;
    }
    const char separator = nulSeparated ? '\0' : '\n';
    const auto visit = [&](std::string* entry) {
        // A list written on DOS or Windows ends its lines with CR LF; the
        // CR belongs to the line end, not to the name.
        if (!nulSeparated && !entry->empty() && entry->back() == '\r') entry->pop_back();
        if (!entry->empty()) walker->VisitNamedPath(PathFromList(*entry));
        entry->clear();
    };
    constexpr std::int32_t kChunk = 64 * 1024;
    std::vector<char> buffer(kChunk);
    std::string entry;
    int readError = 0;
    while (!visitor->Stopped()) {
        if (!WaitForInput(list)) break;  // a stop signal
        const std::int32_t got = ReadInput(list, buffer.data(), kChunk);
        if (got < 0 && errno == EAGAIN) continue;
        if (got < 0) readError = errno;
        if (got <= 0) {
            if (!visitor->Stopped()) visit(&entry);
            break;
        }
        for (std::int32_t i = 0; i < got && !visitor->Stopped(); ++i) {
            if (buffer[static_cast<std::size_t>(i)] == separator) {
                visit(&entry);
            } else {
                entry += buffer[static_cast<std::size_t>(i)];
            }
        }
    }
    if (readError != 0) visitor->Failure(listName, readError);
    if (!fromStandardInput) CloseInput(list);
}

}  // namespace

void WalkPaths(const Options& options, WalkVisitor* visitor) {
    Walker walker(options.followLinks, visitor);
    for (const std::string& path : options.paths) {
        if (visitor->Stopped()) return;
        if (path == "-") {
            visitor->StandardInput();
        } else {
            walker.VisitNamedPath(path);
        }
    }
    if (options.filesFrom && !visitor->Stopped()) {
        VisitListedPaths(*options.filesFrom, options.nulSeparated, &walker, visitor);
    }
}

}  // namespace plx::cli
