#pragma once
// While an InterruptFlag lives, an interrupt (Ctrl-C, a closed terminal or console window, a
// polite kill) sets the flag instead of ending the program, so that a command can remove its
// unfinished files first.

#include <atomic>

namespace kao::os {

class InterruptFlag {
public:
    InterruptFlag();
    ~InterruptFlag();
    InterruptFlag(const InterruptFlag&) = delete;
    InterruptFlag& operator=(const InterruptFlag&) = delete;
    const std::atomic<bool>* flag() const { return &raised_; }

private:
    static inline std::atomic<bool> raised_{false};
};

}  // namespace kao::os
