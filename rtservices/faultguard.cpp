// Runs a host routine (tick, interrupt or loop routine) so that a C++
// exception or a hardware fault inside it ends the routine instead of the
// process: the fault signals (SIGSEGV, SIGBUS, SIGFPE) of a thread inside a
// guard jump back to the guard, which reports the fault as a Windows
// exception code and the address of the faulting instruction. A fault on a
// thread outside every guard goes to the handler that was there before.
//
// What a jump cannot undo: locks the routine held and objects it had built
// stay as they were; the measurement that ran the routine stops. A stack
// overflow is not caught (the guard has no stack of its own to run on).
#include <signal.h>
#include <ucontext.h>

#include <csetjmp>
#include <mutex>

#include "osal.h"

namespace rts {

namespace {

struct Frame {
  sigjmp_buf jump;
  Frame* outer;
  volatile uint32_t code;
  const void* volatile address;
};

__attribute__((tls_model("initial-exec"))) thread_local Frame* tFrame = nullptr;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE};
struct sigaction gPrevious[3];

struct CodeOf {
  int signal;
  int siCode;  // 0: any
  uint32_t code;
};
// The Windows exception code of a fault signal (the first match).
const CodeOf kCodes[] = {
    {SIGFPE, FPE_INTDIV, 0xC0000094},  // integer divide by zero
    {SIGFPE, FPE_INTOVF, 0xC0000095},  // integer overflow
    {SIGFPE, FPE_FLTDIV, 0xC000008E},  // float divide by zero
    {SIGFPE, FPE_FLTOVF, 0xC0000091},  // float overflow
    {SIGFPE, FPE_FLTUND, 0xC0000093},  // float underflow
    {SIGFPE, FPE_FLTRES, 0xC000008F},  // float inexact result
    {SIGFPE, 0, 0xC0000090},           // float invalid operation
    {SIGBUS, BUS_ADRALN, 0x80000002},  // datatype misalignment
    {SIGBUS, 0, 0xC0000006},           // in-page error
    {SIGSEGV, 0, 0xC0000005},          // access violation
};

uint32_t ExceptionCode(int signal, int siCode) {
  for (const auto& c : kCodes) {
    if (c.signal == signal && (c.siCode == 0 || c.siCode == siCode)) return c.code;
  }
  return 0xC0000005;
}

int IndexOf(int signal) {
  for (int i = 0; i < 3; ++i) {
    if (kSignals[i] == signal) return i;
  }
  return 0;
}

// Outside a guard: what was installed before runs (the default action once
// the fault repeats, a sanitizer's report, a host's handler).
void Chain(int signal, siginfo_t* info, void* context) {
  const struct sigaction& p = gPrevious[IndexOf(signal)];
  if (p.sa_flags & SA_SIGINFO) {
    if (p.sa_sigaction != nullptr) p.sa_sigaction(signal, info, context);
    return;
  }
  if (p.sa_handler == SIG_DFL || p.sa_handler == SIG_IGN) {
    struct sigaction d {};
    d.sa_handler = SIG_DFL;
    sigemptyset(&d.sa_mask);
    sigaction(signal, &d, nullptr);
    return;  // the faulting instruction runs again and ends the process
  }
  p.sa_handler(signal);
}

void OnFault(int signal, siginfo_t* info, void* context) {
  Frame* f = tFrame;
  if (f == nullptr) {
    Chain(signal, info, context);
    return;
  }
  f->code = ExceptionCode(signal, info ? info->si_code : 0);
  const void* address = info ? info->si_addr : nullptr;
#if defined(__x86_64__)
  if (context != nullptr) {
    address = reinterpret_cast<const void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
  }
#endif
  f->address = address;
  tFrame = f->outer;
  siglongjmp(f->jump, 1);
}

void InstallOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < 3; ++i) {
      struct sigaction a {};
      a.sa_sigaction = OnFault;
      sigemptyset(&a.sa_mask);
      // No mask is saved at the guard (that would cost a system call per
      // routine), so the signal must not stay blocked after the jump.
      a.sa_flags = SA_SIGINFO | SA_NODEFER;
      sigaction(kSignals[i], &a, &gPrevious[i]);
    }
  });
}

}  // namespace

bool RunGuarded(void (*routine)(void*), void* context, TFault* fault) {
  InstallOnce();
  Frame f;
  f.outer = tFrame;
  f.code = 0;
  f.address = nullptr;
  Frame* volatile frame = &f;
  if (sigsetjmp(f.jump, 0) != 0) {
    fault->code = frame->code;
    fault->address = frame->address;
    return false;
  }
  tFrame = &f;
  try {
    routine(context);
  } catch (...) {
    tFrame = f.outer;
    fault->code = kCppExceptionCode;  // the address stays the caller's (the host routine)
    return false;
  }
  tFrame = f.outer;
  return true;
}

}  // namespace rts
