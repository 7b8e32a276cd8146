/*
 * A detached thread, started by the first arming, sleeps on a condition variable until an armed
 * deadline passes, then reports the stuck frame and either ends the process or goes on waiting.
 * Arming and disarming change the shared fields under the mutex and then wake the thread, which
 * reads them again before it acts.
 */
#include "frame_watchdog.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace shaderfx {

namespace {

using Clock = std::chrono::steady_clock;

struct Watchdog {
  std::mutex mutex;
  std::condition_variable wake;
  bool armed = false, ending = false, told = false;
  Clock::time_point deadline;
  double seconds = 0;
  std::string what;
  bool started = false;

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      if (!armed) {
        wake.wait(lock);
        continue;
      }
      if (wake.wait_until(lock, deadline) != std::cv_status::timeout || !armed) continue;
      // A new arming can slip in between the timeout and the relock, so the deadline is compared
      // again. Once told, the thread waits for a wake instead of spinning on a deadline already
      // past.
      if (Clock::now() < deadline || told) {
        if (told) wake.wait(lock);
        continue;
      }
      std::fprintf(stderr, "%s: the shader did not finish a frame within %g s; %s\n", what.c_str(),
                   seconds, ending ? "ending the run" : "still running");
      std::fflush(stderr);
      if (ending) _exit(1);
      told = true;
    }
  }
};

// Never destroyed: the thread may outlive static destruction at exit.
Watchdog& TheWatchdog() {
  static Watchdog* dog = new Watchdog;
  return *dog;
}

}  // namespace

void ArmWatchdog(const std::string& what, double seconds, bool ending) {
  Watchdog& dog = TheWatchdog();
  std::lock_guard lock(dog.mutex);
  if (!dog.started) {
    std::thread([&dog] { dog.run(); }).detach();
    dog.started = true;
  }
  dog.what = what;
  dog.seconds = seconds;
  dog.ending = ending;
  dog.told = false;
  dog.armed = true;
  dog.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(seconds));
  dog.wake.notify_one();
}

void DisarmWatchdog() {
  Watchdog& dog = TheWatchdog();
  std::lock_guard lock(dog.mutex);
  dog.armed = false;
  dog.wake.notify_one();
}

}  // namespace shaderfx
