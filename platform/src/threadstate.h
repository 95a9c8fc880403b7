// Shared internals of threads and their message queues.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "internal.h"

namespace winplat::detail {

struct MessageQueue {
  std::mutex lock;
  std::condition_variable posted;
  std::deque<MSG> messages;
};

// The message queue of a running thread of this process (made on first
// use); null when no thread with that id runs.
std::shared_ptr<MessageQueue> QueueOfThread(DWORD threadId);
// The calling thread's queue.
std::shared_ptr<MessageQueue> OwnQueue();

}  // namespace winplat::detail
