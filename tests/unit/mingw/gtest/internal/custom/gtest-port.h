// GoogleTest's own place for replacing its platform parts, found before its empty default.
//
// Its Notification waits on std::mutex and std::condition_variable, which MinGW-w64's GCC 12
// does not have with Windows threads; this one waits on a Windows event.
#ifndef HLPMAP_TESTS_UNIT_MINGW_GTEST_PORT_H_
#define HLPMAP_TESTS_UNIT_MINGW_GTEST_PORT_H_

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
 public:
  Notification();
  ~Notification();
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify();
  void WaitForNotification();

 private:
  void* event_;  // a manual-reset event
};

}  // namespace testing::internal

#endif  // HLPMAP_TESTS_UNIT_MINGW_GTEST_PORT_H_
