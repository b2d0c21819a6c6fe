#ifndef TESTS_SUPPORT_ALLOCATIONFAILURE_H
#define TESTS_SUPPORT_ALLOCATIONFAILURE_H

// While alive, makes the n-th call of the global operator new on this thread (1 = the
// next one) fail as if memory were exhausted: std::bad_alloc, or null for the nothrow
// forms. Only that one call fails. Linking this into a test program replaces the global
// operator new and delete of the program with malloc-based ones.
class FailAllocation
{
public:
    explicit FailAllocation(int nth);
    ~FailAllocation();
    FailAllocation(const FailAllocation&) = delete;
    FailAllocation& operator=(const FailAllocation&) = delete;

    // Whether the failure has happened yet.
    bool Happened() const;
};

#endif
