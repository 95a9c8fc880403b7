// The kernel side of the Windows facilities the runtime services and the
// device drivers use: threads, synchronisation, message queues, multimedia
// timers, virtual memory, the registry, the service control manager with
// device I/O control, system information and version resources.
#pragma once

#include <winplat/thread.h>
#include <winplat/msgqueue.h>
#include <winplat/virtmem.h>
#include <winplat/registry.h>
#include <winplat/service.h>
#include <winplat/sysinfo.h>
