// The service control manager and device I/O control over a driver image
// registered by the test.
#include <gtest/gtest.h>
#include <windows.h>
#include <winplat/kernelhooks.h>

#include <cstring>

namespace {

// Test device that echoes its input for a single control code, so a reply proves the request went
// through DeviceIoControl and came back.
class EchoDevice : public winplat::KernelDevice {
 public:
  // The return value is a Win32 error code: ERROR_SUCCESS makes DeviceIoControl return TRUE, and
  // another value shows up in GetLastError, as the 0x1234 request below checks.
  DWORD IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override {
    if (code != 0x9C406000u) return ERROR_INVALID_FUNCTION;
    // The smaller buffer bounds the copy. The test passes 96 bytes in and room for 8, so 8 are
    // copied and reported.
    DWORD n = inSize < outSize ? inSize : outSize;
    std::memcpy(out, in, n);
    *returned = n;
    return ERROR_SUCCESS;
  }
};

class EchoDriver : public winplat::KernelDriver {
 public:
  // Counts the calls, so the test can tell that a refused second StartServiceA never reached the
  // driver.
  bool Start() override {
    ++starts;
    return true;
  }
  void Stop() override { ++stops; }
  std::shared_ptr<winplat::KernelDevice> OpenDevice(const std::string& name, DWORD) override {
    return name == "Dev_Echo" ? std::make_shared<EchoDevice>() : nullptr;
  }
  int starts = 0;
  int stops = 0;
};

TEST(Services, RegisterStartOpenRequestStopDelete) {
  auto driver = std::make_shared<EchoDriver>();
  // The image is registered by bare file name. The service below names C:\Program\ECHO.SYS, so the
  // match has to drop the folder and ignore case.
  winplat::RegisterKernelDriverImage("Echo.sys", driver);
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(scm, nullptr);
  EXPECT_EQ(OpenServiceA(scm, "Echo", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
  // The device must not open yet: the driver image is registered, but no service has started it.
  EXPECT_EQ(CreateFileA("\\\\.\\Dev_Echo", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  SC_HANDLE svc = CreateServiceA(scm, "Echo", "Echo", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_AUTO_START,
                                 SERVICE_ERROR_NORMAL, "C:\\Program\\ECHO.SYS", nullptr, nullptr, nullptr, nullptr,
                                 nullptr);
  ASSERT_NE(svc, nullptr);
  // Service names are compared without regard to case, so "echo" collides with "Echo" although its
  // binary path differs.
  EXPECT_EQ(CreateServiceA(scm, "echo", "Echo", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_AUTO_START,
                           SERVICE_ERROR_NORMAL, "x.sys", nullptr, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_EXISTS));
  ASSERT_TRUE(StartServiceA(svc, 0, nullptr));
  EXPECT_FALSE(StartServiceA(svc, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));
  EXPECT_EQ(driver->starts, 1);

  HANDLE dev = CreateFileA("\\\\.\\Dev_Echo", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(dev, INVALID_HANDLE_VALUE);
  // "request" and its terminator make exactly 8 bytes, so the 8-byte reply below is still a
  // complete string.
  char in[96] = "request", out[96] = {};
  DWORD returned = 0;
  ASSERT_TRUE(DeviceIoControl(dev, 0x9C406000u, in, sizeof in, out, 8, &returned, nullptr));
  EXPECT_EQ(returned, 8u);
  EXPECT_STREQ(out, "request");
  EXPECT_FALSE(DeviceIoControl(dev, 0x1234, in, sizeof in, out, 8, &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  EXPECT_TRUE(CloseHandle(dev));

  SERVICE_STATUS status{};
  ASSERT_TRUE(QueryServiceStatus(svc, &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_TRUE(DeleteService(svc));  // marked: goes when it stops
  // The name still opens after DeleteService because the driver is running. This handle asks for
  // the query right alone, which the refused stop below depends on.
  SC_HANDLE again = OpenServiceA(scm, "ECHO", SERVICE_QUERY_STATUS);
  EXPECT_NE(again, nullptr);
  EXPECT_FALSE(ControlService(again, SERVICE_CONTROL_STOP, &status));  // no stop right
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The stop through the handle with full rights also completes the pending delete, so the name no
  // longer opens even though both service handles are still open.
  EXPECT_TRUE(ControlService(svc, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(driver->stops, 1);
  EXPECT_EQ(OpenServiceA(scm, "Echo", SERVICE_ALL_ACCESS), nullptr);
  CloseServiceHandle(again);
  CloseServiceHandle(svc);
  CloseServiceHandle(scm);
  // Passing null ends the registration, so the driver does not stay behind for other tests in the
  // process.
  winplat::RegisterKernelDriverImage("Echo.sys", nullptr);
}

TEST(Services, StartWithoutADriverImageFails) {
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  // Creating the service succeeds without a registered image, since the binary is looked up only
  // at the start, which then reports ERROR_FILE_NOT_FOUND.
  SC_HANDLE svc = CreateServiceA(scm, "Ghost", "Ghost", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_AUTO_START,
                                 SERVICE_ERROR_NORMAL, "C:\\nowhere\\Ghost.sys", nullptr, nullptr, nullptr, nullptr,
                                 nullptr);
  ASSERT_NE(svc, nullptr);
  EXPECT_FALSE(StartServiceA(svc, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(DeleteService(svc));
  CloseServiceHandle(svc);
  CloseServiceHandle(scm);
  // The service never ran, so its delete takes effect without a stop. A service left behind by an
  // earlier test in this process would show up here too.
  EXPECT_TRUE(winplat::ServiceBinaries().empty());
}

}  // namespace
