#include "toolkit/listenable.hpp"

#include <algorithm>
#include <cassert>

namespace toolkit {

int64_t ChangeNotifier::addListener(Listener listener) {
    assert(listener && "added an empty listener");
    const int64_t id = _nextId++;
    _entries.push_back({id, std::move(listener)});
    return id;
}

void ChangeNotifier::removeListener(int64_t id) {
    std::erase_if(_entries, [id](const Entry& e) { return e.id == id; });
}

bool ChangeNotifier::hasListeners() const {
    return !_entries.empty();
}

void ChangeNotifier::notifyListeners() {
    // A snapshot of ids: listeners added meanwhile wait for the next notification, removed ones are skipped.
    std::vector<int64_t> ids;
    ids.reserve(_entries.size());
    for (const Entry& e : _entries) {
        ids.push_back(e.id);
    }
    for (int64_t id : ids) {
        auto it = std::find_if(_entries.begin(), _entries.end(), [id](const Entry& e) { return e.id == id; });
        if (it != _entries.end()) {
            Listener listener = it->listener; // the call may remove it
            listener();
        }
    }
}

} // namespace toolkit
