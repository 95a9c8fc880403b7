// The network blocks: type 5005, the server, sends every packet at its
// input to all clients connected to it; type 5006, the client, keeps a
// connection to one server and puts every packet it receives on its
// output. They are driven by numbered commands of one dispatcher, which
// keeps them in a map under ids from 1000 to 63999; the id is the handle
// the host keeps.
#pragma once

#include <afxsock.h>
#include <afxwin.h>
#include <host/acqblock.h>

#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace flow::net {

constexpr LONG kServerType = 5005;
constexpr LONG kClientType = 5006;
constexpr DWORD kRecordVersion = 110;
constexpr DWORD kBasePort = 1025;
constexpr DWORD kMaxPortOffset = 1024;
constexpr WORD kFirstId = 1000;
constexpr WORD kLastId = 63999;
constexpr size_t kLogLines = 16;
constexpr int kChunk = 8192;
// The system's send buffer a server asks for on each connection: a packet
// of a few MiB goes from the host's packet into the system in one cycle,
// with no copy into the message buffer (the system may keep it smaller).
constexpr int kSendRoom = 4 << 20;
constexpr DWORD kMessageKind = 3;
constexpr DWORD kCloseNotice = 2;
constexpr size_t kHeaderBytes = 16;
constexpr DWORD kMinPacket = 84;
// The largest packet a server sends and a client accepts: a peer can make
// the client allocate no more than this.
constexpr DWORD kMaxPacket = 64u << 20;
// The longest client address the dialog takes.
constexpr size_t kMaxAddress = 255;
// The package's own code for a broken message.
constexpr int kBrokenMessage = 10;

// Dispatcher commands.
enum : LONG {
  PKCMD_EDIT = 1,
  PKCMD_SAVE = 2,
  PKCMD_RESTORE = 3,
  PKCMD_DELETE = 4,
  PKCMD_PREPARE = 5,
  PKCMD_STOP = 6,
  PKCMD_SEND = 7,
  PKCMD_POLL = 8,
  PKCMD_FETCH = 9
};

// Messages of the event log (string table).
enum : UINT {
  kMsgChangesAfterStop = 10002,
  kMsgSocketError = 10004,
  kMsgConnected = 10005,
  kMsgDisconnected = 10006,
  kMsgConnectAborted = 10010,
  kMsgDataLoss = 10012,
  kMsgConnecting = 10013,
  kMsgInit = 10018,
  kMsgTerminate = 10019,
  kMsgDataFormat = 10020,
  kMsgNoSockets = 10021
};

// Whether the platform's socket services started (the application
// object's flag).
bool SocketServices();

class CPkBlock : public CObject {
 public:
  explicit CPkBlock(LONG type);
  ~CPkBlock() override;

  virtual void EditParameters() {}
  // The record into buffer (cleared and filled); its byte count.
  virtual DWORD SaveRecord(std::vector<BYTE>& buffer);
  virtual DWORD LoadRecord(const BYTE* bytes, DWORD count);
  virtual LONG InitRun();
  LONG StopRun();
  virtual LONG SendPacket(const BYTE* /*bytes*/, DWORD /*count*/) { return 1; }
  virtual DWORD PollPacket() { return 0; }
  // The complete received packet, a packet of the host that is the
  // caller's from now on, into *packet; 1 or 0 (none complete yet).
  virtual LONG FetchPacket(HGLOBAL* /*packet*/) { return 1; }
  virtual void Terminate();
  void ReportSocketError(int code);
  LONG RemoteControl(HGLOBAL request, HGLOBAL value, WORD code);
  virtual std::string GetLayerPorts() const { return std::string(); }
  void SetLayer(DWORD value) {
    if (value <= 2) m_nLayer = value;
  }

  // The event log: message number and optional detail; nothing while the
  // log switch is off, and one "Datenverlust" for a run of them.
  void AddLogLine(UINT message, const char* detail = nullptr);
  const std::deque<std::string>& Log() const { return m_log; }

  LONG Type() const { return m_nType; }
  DWORD Port() const { return m_nPort; }
  DWORD Flags() const { return m_nFlags; }
  DWORD Layer() const { return m_nLayer; }
  const std::string& Address() const { return m_address; }
  bool Running() const { return m_nRunning != 0; }

 protected:
  LONG m_nType;
  DWORD m_nPort = kBasePort;
  DWORD m_nVersion = kRecordVersion;
  DWORD m_nFlags = 0;
  std::deque<std::string> m_log;
  UINT m_nLastMessage = 0;
  DWORD m_nRunning = 0;
  std::string m_address;
  DWORD m_nLayer = 0;
};

class CServer;
class CClient;

// A connection socket: on close it resets the connection at once.
class CMySocket : public CAsyncSocket {
 public:
  ~CMySocket() override;
};

class CListeningSocket : public CSocket {
 public:
  explicit CListeningSocket(CServer* owner) : m_pOwner(owner) {}
  void OnAccept(int nErrorCode) override;

 private:
  CServer* m_pOwner;
};

class CServerSocket : public CMySocket {
 public:
  explicit CServerSocket(CServer* owner) : m_pOwner(owner) {}
  void OnClose(int nErrorCode) override;
  // One packet as the next message, sent at once as far as the socket
  // takes it; what is left waits in the message buffer behind the header.
  // 1 = fine for now, 0 = the connection must be closed.
  int Start(const BYTE* bytes, DWORD count);
  // The next part of the message; packet holds the bytes the buffer does
  // not hold yet (only while Start has the packet). 1 = fine for now, 0 =
  // the connection must be closed.
  int SendStep(const BYTE* packet = nullptr);
  bool Busy() const { return m_nLeft != 0; }

 private:
  CServer* m_pOwner;
  std::vector<BYTE> m_buffer;
  size_t m_nPos = 0;
  size_t m_nLeft = 0;
  // The bytes of the message the buffer holds, from its start.
  size_t m_nFilled = 0;
};

class CClientSocket : public CMySocket {
 public:
  explicit CClientSocket(CClient* owner) : m_pOwner(owner) {}
  ~CClientSocket() override;
  void OnConnect(int nErrorCode) override;
  void OnClose(int nErrorCode) override;
  // 1 = fine for now, 0 = broken.
  int ReceiveStep();
  bool Complete() const { return m_bComplete; }
  DWORD Size() const { return m_nSize; }
  // The complete packet, now the caller's; the next message may come.
  HGLOBAL Take();

 private:
  int ReceiveHeader();
  int ReceiveBody();

  CClient* m_pOwner;
  // The host's packet the message goes into, from once its header has
  // come until it is taken.
  HGLOBAL m_hPacket = nullptr;
  // The byte count of the message's packet.
  DWORD m_nSize = 0;
  size_t m_nPos = 0;
  size_t m_nLeft = 0;
  bool m_bComplete = false;
  // The next message's header as far as it has come.
  BYTE m_header[kHeaderBytes] = {};
  size_t m_nHeaderGot = 0;
};

class CServer : public CPkBlock {
 public:
  CServer();
  ~CServer() override;
  void EditParameters() override;
  DWORD SaveRecord(std::vector<BYTE>& buffer) override;
  DWORD LoadRecord(const BYTE* bytes, DWORD count) override;
  LONG InitRun() override;
  LONG SendPacket(const BYTE* bytes, DWORD count) override;
  void Terminate() override;
  std::string GetLayerPorts() const override;

  void Accept(CListeningSocket* socket, int error);
  void CloseConnection(CServerSocket* socket);
  DWORD Mode() const { return m_nMode; }
  bool Listening() const { return m_pListening != nullptr; }
  size_t Connections() const { return m_connections.size(); }

 private:
  DWORD m_nMode = 0;
  std::list<CServerSocket*> m_connections;
  CListeningSocket* m_pListening = nullptr;
};

class CClient : public CPkBlock {
 public:
  CClient();
  ~CClient() override;
  void EditParameters() override;
  DWORD SaveRecord(std::vector<BYTE>& buffer) override;
  DWORD LoadRecord(const BYTE* bytes, DWORD count) override;
  DWORD PollPacket() override;
  LONG FetchPacket(HGLOBAL* packet) override;
  void Terminate() override;
  std::string GetLayerPorts() const override;

  void Connected(CClientSocket* socket, int error);
  void Closed(CClientSocket* socket);
  bool Connection() const { return m_pConnected != nullptr; }

 private:
  void Connect();
  CClientSocket* m_pConnected = nullptr;
  CClientSocket* m_pPending = nullptr;
};

// The dispatcher.
LONG PkBlockCommand(LONG command, DWORD word, void* argument, DWORD* count);

}  // namespace flow::net
