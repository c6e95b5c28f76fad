/*
 * Blocks a thread on an owned Windows event until another signals it.
 */
#include <windows.h>

#include "gtest/internal/custom/gtest-port.h"

namespace testing::internal {

// Manual reset keeps it set, so waits after Notify return at once.
Notification::Notification() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

Notification::~Notification() { CloseHandle(event_); }

void Notification::Notify() { SetEvent(event_); }

void Notification::WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

}  // namespace testing::internal
