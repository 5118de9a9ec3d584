#pragma once
// The live objects of one resource class, for the sound operations that act on
// every loaded table of a kind (pause every sound-effect bank, stop every
// stream bank). A table joins when it is constructed and leaves when it is
// destroyed; `forEach` holds the list's lock for its whole walk, so a table
// cannot be destroyed while the walk visits it.
//
//   cSoundLiveList<rSoundRequest>::forEach([](rSoundRequest* r) { ... });
//
// Threads: any; the callback must not create or destroy a table of the kind.

#include <algorithm>
#include <mutex>
#include <vector>

template <class T>
class cSoundLiveList {
public:
    static void add(T* object) {
        std::lock_guard<std::mutex> guard(lock());
        list().push_back(object);
    }
    static void remove(T* object) {
        std::lock_guard<std::mutex> guard(lock());
        std::vector<T*>& l = list();
        l.erase(std::remove(l.begin(), l.end(), object), l.end());
    }
    /// Calls `f` for each live object in the order they were constructed.
    template <class F>
    static void forEach(F&& f) {
        std::lock_guard<std::mutex> guard(lock());
        for (T* object : list()) f(object);
    }

private:
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static std::vector<T*>& list() {
        static std::vector<T*> l;
        return l;
    }
};
