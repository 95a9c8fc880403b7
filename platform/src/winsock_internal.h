// What the Windows Sockets calls tell the notifications about a socket.
#pragma once

#include <windows.h>

namespace winplat::sock {

// The Windows error number of a system error number.
int WsaError(int err);
// The socket is closed: no further notifications.
void Forget(SOCKET s);
// Whether WSAAsyncSelect named events for the socket.
bool Selected(SOCKET s);
bool SetNonBlocking(SOCKET s, bool on);
void MarkListening(SOCKET s);
// The program read, accepted or was refused a send: the notification of
// that kind may come again.
void Rearm(SOCKET s, LONG event);
// An accepted socket takes the listening socket's notifications.
void Inherit(SOCKET listening, SOCKET accepted);
void ConnectPending(SOCKET s);
void Connected(SOCKET s);

}  // namespace winplat::sock
