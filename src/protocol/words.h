// words.h — every 16-bit word of the wire protocol: commands, answers and
// the handshake words. Peers on other machines use the same values, so none
// of them may change.
#pragma once

#include <cstdint>

namespace mirvo {

constexpr uint16_t M_OK = 0x0105;        // success, or consent to go on
constexpr uint16_t M_ERR = 0xFFFF;       // failure, or "no"
constexpr uint16_t M_QUIT = 0x0A00;      // client ends, server ends too
constexpr uint16_t M_LQUIT = 0x0A01;     // client ends, server waits for the next one
constexpr uint16_t M_PARS = 0x0B00;      // a parameter record follows
constexpr uint16_t M_PWD = 0x0F01;       // server sends its current directory
constexpr uint16_t M_CD = 0x0F02;        // server changes its current directory
constexpr uint16_t M_MD = 0x0F03;        // server creates a directory
constexpr uint16_t M_PUT = 0x0F04;       // a file header and the file follow
constexpr uint16_t M_ENDPUT = 0x0F05;    // no more files follow
constexpr uint16_t M_GET = 0x0F06;       // server sends the files matching a template
constexpr uint16_t M_DIR = 0x0F07;       // server sends a directory listing
constexpr uint16_t M_DEL = 0x0F08;       // server deletes the entries matching a template
constexpr uint16_t M_DRV = 0x0F09;       // server sends its drive list
constexpr uint16_t M_EXISTS = 0x0F0A;    // the received file exists; the sender decides
constexpr uint16_t M_SKIP = 0x0F0B;      // the user skips this file
constexpr uint16_t M_SKIPQUIT = 0x0F0C;  // the user skips this file and stops
constexpr uint16_t M_REN = 0x0F0D;       // server renames a file
constexpr uint16_t M_BREAK = 0x0F0E;     // the receiver's user interrupted the transfer
constexpr uint16_t M_DISKFULL = 0x0F0F;  // writing the block failed
constexpr uint16_t M_CRCERR = 0x0F10;    // the block's CRC did not match; send it again
constexpr uint16_t M_GETINFO = 0x0F11;   // server sends its machine description

constexpr uint16_t M_HELLO_SERVER = 0x4853;  // client: is a server there? ("HS")
constexpr uint16_t M_HELLO_CLIENT = 0x4843;  // server: a server is here ("HC")
constexpr uint16_t M_REVISION = 0x0300;      // the protocol revision both must speak

}  // namespace mirvo
