#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace toolkit {

// Something that can be listened to. Listeners are identified by the id addListener returns, since
// std::function has no identity of its own. UI thread only.
class Listenable {
public:
    using Listener = std::function<void()>;
    virtual ~Listenable() = default;
    virtual int64_t addListener(Listener listener) = 0;
    // Unknown ids are ignored.
    virtual void removeListener(int64_t id) = 0;
};

// A Listenable that calls its listeners on notifyListeners(). A listener removed during notification is
// not called afterwards; one added during notification is called from the next notification on.
class ChangeNotifier : public Listenable {
public:
    int64_t addListener(Listener listener) override;
    void removeListener(int64_t id) override;
    bool hasListeners() const;
    void notifyListeners();

private:
    struct Entry {
        int64_t id;
        Listener listener;
    };
    int64_t _nextId = 1;
    std::vector<Entry> _entries;
};

} // namespace toolkit
