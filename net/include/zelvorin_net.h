/*
 * ZelvorinNet: the one TCP connection of the client to the order server.
 *
 * A flat C interface. Texts are CP949 bytes. The caller owns every NetPacket it passes and frees it;
 * the library replaces the data buffer of a reply packet. Data buffers are allocated with malloc and
 * freed with free on both sides.
 *
 * Exported functions and their ordinals (the numbers the client's import table used):
 *   1 net_Init   2 net_Free   3 net_Connect   4 net_Disconnect
 *   5 net_Request   6 net_RequestAsync   7 net_GetErrorNo   8 net_GetErrorMsg
 *   9 net_RequestOnce   10 net_IsConnected
 */
#ifndef ZELVORIN_NET_H
#define ZELVORIN_NET_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ZELVORIN_NET_BUILD)
#define ZELVORIN_NET_API __attribute__((visibility("default")))
#else
#define ZELVORIN_NET_API
#endif

enum NetOrdinal {
    NET_ORDINAL_INIT = 1,
    NET_ORDINAL_FREE = 2,
    NET_ORDINAL_CONNECT = 3,
    NET_ORDINAL_DISCONNECT = 4,
    NET_ORDINAL_REQUEST = 5,
    NET_ORDINAL_REQUEST_ASYNC = 6,
    NET_ORDINAL_GET_ERROR_NO = 7,
    NET_ORDINAL_GET_ERROR_MSG = 8,
    NET_ORDINAL_REQUEST_ONCE = 9,
    NET_ORDINAL_IS_CONNECTED = 10
};

/* One frame in memory. type and flag together form the 16-bit packet code (type + 256 * flag):
 * a request of type 11 that expects a reply is 267; an empty reply packet is 256. */
typedef struct NetPacket {
    uint8_t type;      /* service class; header byte 2 */
    uint8_t flag;      /* request: non-zero = a reply is expected; reply: status letter 'S', 'M', 'X' */
    int32_t length;    /* body bytes, not counting the NUL after them */
    char* data;        /* body, NUL-terminated, malloc'ed; NULL when there is none */
    int32_t timeoutMs; /* time-out of each wait while receiving into this packet; -1 = no limit */
} NetPacket;

static inline void NetPacket_SetCode(NetPacket* p, uint16_t code) {
    p->type = (uint8_t)(code & 0xFF);
    p->flag = (uint8_t)(code >> 8);
}

#define NET_REPLY_STATUS_SUCCESS 'S'
#define NET_REPLY_STATUS_MESSAGE 'M'
#define NET_REPLY_STATUS_REFUSED 'X'

#define NET_CLIENT_VERSION "14031"
#define NET_LOGIN_TEXT_SIZE 64
#define NET_PASSWORD_SIZE 128
#define NET_VERSION_SIZE 32
#define NET_SESSION_FIELD_COUNT 28
#define NET_SESSION_FIELD_SIZE 512

typedef struct LoginInfo {
    char version[NET_VERSION_SIZE]; /* the client passes "14031"; empty skips the version check */
    char loginId[NET_LOGIN_TEXT_SIZE];
    char password[NET_PASSWORD_SIZE];
} LoginInfo;

/* The 28 texts of the login reply, numbered 1 to 28; fields[0] is field 1 (the account key that heads
 * most requests), fields[1] the branch code (read on input), fields[2] the customer number. */
typedef struct SessionRecord {
    int32_t id;
    char fields[NET_SESSION_FIELD_COUNT][NET_SESSION_FIELD_SIZE];
} SessionRecord;

/* Window messages of the asynchronous worker; wparam is always the request packet. */
#define WM_NET_FAILED 1525   /* lparam: 0 after a failed send, else the reply packet of a failed reception */
#define WM_NET_STARTED 1526  /* lparam: 0 */
#define WM_NET_PROGRESS 1527 /* lparam: percent received, 0..100 */
#define WM_NET_REPLY 1528    /* lparam: the reply packet (valid only during the call) */
#define WM_NET_MESSAGE 1529  /* lparam: the reply text (const char*) of a status 'M' reply */

/* Stands for the window that receives the worker's notifications. send delivers one message and
 * returns only once it has been handled, as a synchronous window message does. It is called on the
 * library's worker thread. */
typedef struct NetTarget {
    void* context;
    void (*send)(struct NetTarget* target, uint32_t message, uintptr_t wparam, intptr_t lparam);
} NetTarget;

/* Last error numbers. Where the message ends with a system text, the number is the system's (errno). */
#define NET_ERR_INVALID_DATA 13 /* "서버 데이터가 비정상입니다." / "데이터 정보가 비정상입니다.\n" + text */
#define NET_ERR_BUSY 54            /* "데이터 송수신 중입니다." */
#define NET_ERR_NO_RESPONSE 1008   /* "서버에서 응답이 없습니다." */
#define NET_ERR_NOT_CONNECTED 1201 /* "서버에 연결되어 있지 않습니다." */
#define NET_ERR_LOGIN_MESSAGE 1326 /* login refused with 'M': the server's text */
#define NET_ERR_LOGIN_REFUSED 1363 /* login refused with 'X': the server's text */
#define NET_ERR_VERSION 1638 /* "프로그램이 업데이트 되었습니다.\r\n업데이트후 사용하시기 바랍니다." */
#define NET_ERR_TIMEOUT 10060 /* a wait that ended without a system code */
/* the worker thread ended on an unexpected error: no more async requests */
#define NET_ERR_WORKER_ENDED 1067

/* An order (packet code 282) went out, wholly or in part, and its reply did not come: the server may
 * have stored it, so the library does not send it again. The message:
 * "주문을 보냈으나 서버의 응답을 받지 못했습니다.\n주문이 접수되었는지 접수이력에서 확인해 주십시오." */
#define NET_ERR_ORDER_UNCONFIRMED 20282

typedef struct NetConnection* NetHandle;

/* 1: a new handle; portOffset > 0 is added to the configured port. NULL when it could not be made. */
ZELVORIN_NET_API NetHandle net_Init(int32_t portOffset);
/* 2: ends the worker, closes the connection and frees the handle; NULL is ignored. A request running on
 * another thread is woken and fails, and no reconnect starts any more. Queued asynchronous requests are
 * dropped and no notification is sent once net_Free has begun. If the worker is inside a notification
 * (target->send) that does not return within 2 seconds, perhaps because it waits for the thread calling
 * net_Free, net_Free returns anyway and the worker frees the handle's memory when the notification
 * returns; the handle must not be used after net_Free either way. */
ZELVORIN_NET_API void net_Free(NetHandle handle);
/* 3: connects and logs in. NULL login/session = the stored ones, NULL server = "Trovanex.ini".
 * Non-zero when logged in; returns non-zero at once when already connected. */
ZELVORIN_NET_API int net_Connect(NetHandle handle, LoginInfo* login, SessionRecord* session,
                                 const char* server);
/* 4: closes the socket; the stored login data stay for a later net_Connect(handle, NULL, NULL, NULL). */
ZELVORIN_NET_API void net_Disconnect(NetHandle handle);
/* 5: sends the request and, when its flag is set and reply is not NULL, receives the reply. */
ZELVORIN_NET_API int net_Request(NetHandle handle, NetPacket* request, NetPacket* reply);
/* 6: queues the request for the worker; it must stay alive until its final notification.
 * target may be NULL (no notifications). */
ZELVORIN_NET_API int net_RequestAsync(NetHandle handle, NetPacket* request, NetTarget* target);
/* 7 and 8: the last error; the text stays valid until the next call on the handle. */
ZELVORIN_NET_API int net_GetErrorNo(NetHandle handle);
ZELVORIN_NET_API const char* net_GetErrorMsg(NetHandle handle);
/* 9: for an answer that is wanted at once or not at all: sends the request once and waits at most
 * timeoutMs in all (not per wait; -1 = no limit) for the whole reply, filled as by net_Request. It never
 * renews, reconnects or sends again. Fails at once with 1201 when the connection cannot be used as it is
 * (not logged in, idle for ten minutes, or ended by the server) and with 54 while another request runs.
 * Any other failure, a time-out (10060) among them, closes the connection, so that a late reply is
 * never taken for the next one; the next net_Request logs in again first. A lost order fails with 20282. */
ZELVORIN_NET_API int net_RequestOnce(NetHandle handle, NetPacket* request, NetPacket* reply,
                                     int32_t timeoutMs);
/* 10: non-zero while the handle holds a connection that the server has not ended; 0 for NULL. It sends
 * nothing, never waits and may be called from any thread at any time; while a request runs it answers
 * non-zero without touching the connection. A connection found ended is closed, and the next net_Request
 * logs in again before it sends. */
ZELVORIN_NET_API int net_IsConnected(NetHandle handle);

#ifdef __cplusplus
}
#endif

#endif
