#pragma once

// Base of the process-wide single objects. The first user creates the object;
// the clean-up deletes it and clears the pointer, after which a new use
// creates a fresh, empty instance. GUI thread only, except where a class
// documents otherwise.
template <class T>
class RVSingleton {
public:
    virtual ~RVSingleton() = default;

    static inline T* theInstance = nullptr;

    static T* instance()
    {
        if (!theInstance)
            theInstance = new T();
        return theInstance;
    }

    static bool exists() { return theInstance != nullptr; }

    static void deleteInstance()
    {
        T* p = theInstance;
        theInstance = nullptr;
        delete p;
    }
};
