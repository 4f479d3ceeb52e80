// The Firebird client on Windows is fbclient.dll, found when the programs run rather than
// linked when they are built: a machine without it still runs every command that needs no
// attendance database, and one that needs it says why it cannot have it instead of failing
// to start. The ISC functions the rest of platform/firebird calls are defined here, with
// ibase.h's own declarations, as forwarders to the loaded library. Until it is loaded, a
// call with a status vector fails as an unavailable database whose text (through
// fb_interpret) names fbclient.dll and the reason; the attach is the first such call, so
// the message comes where opening the database would fail.
#include <windows.h>

#include <ibase.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/win32/WideText.h"

namespace {

#define FIREBIRD_FUNCTIONS(X)      \
    X(fb_cancel_operation)         \
    X(fb_disconnect_transaction)   \
    X(fb_interpret)                \
    X(fb_ping)                     \
    X(isc_attach_database)         \
    X(isc_close_blob)              \
    X(isc_commit_transaction)      \
    X(isc_decode_sql_date)         \
    X(isc_decode_sql_time)         \
    X(isc_detach_database)         \
    X(isc_dsql_allocate_statement) \
    X(isc_dsql_describe)           \
    X(isc_dsql_describe_bind)      \
    X(isc_dsql_execute)            \
    X(isc_dsql_execute2)           \
    X(isc_dsql_execute_immediate)  \
    X(isc_dsql_fetch)              \
    X(isc_dsql_free_statement)     \
    X(isc_dsql_prepare)            \
    X(isc_dsql_sql_info)           \
    X(isc_encode_sql_date)         \
    X(isc_get_segment)             \
    X(isc_open_blob2)              \
    X(isc_rollback_transaction)    \
    X(isc_sqlcode)                 \
    X(isc_start_multiple)          \
    X(isc_vax_integer)

constexpr const wchar_t* kLibrary = L"fbclient.dll";

struct ClientLibrary {
#define FIREBIRD_POINTER(name) decltype(&::name) name = nullptr;
    FIREBIRD_FUNCTIONS(FIREBIRD_POINTER)
#undef FIREBIRD_POINTER
    bool loaded = false;
    std::string failure;  // "The Firebird client (fbclient.dll) could not be loaded: ..."
};

std::string reasonFor(DWORD error, const std::wstring& where) {
    // Its text names "%1", which this program does not fill in.
    if (error == ERROR_BAD_EXE_FORMAT)
        return platform::codePageFromWide(where) +
               " is not a library this 64-bit program can load (the 64-bit Firebird client is needed)";
    return platform::systemErrorText(error);
}

// Beside the program and in the system folder first (a client copied beside the programs
// wins); then in the folders PATH names, where Firebird's own installation puts it. The
// current folder is never searched: a library dropped there would run inside the program.
// A client found but not loadable gives its own reason rather than "not found".
HMODULE findClient(std::string& reason) {
    HMODULE module = LoadLibraryExW(kLibrary, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module) return module;
    DWORD error = GetLastError();
    reason = reasonFor(error, kLibrary);
    bool foundOne = error != ERROR_MOD_NOT_FOUND;

    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring path(size, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring folder = path.substr(start, end - start);
        start = end + 1;
        // Only absolute folders ("C:\..." or "\\server\..."): a relative one is the current folder's.
        const bool absolute = (folder.size() > 2 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/')) ||
                              (folder.size() > 2 && folder[0] == L'\\' && folder[1] == L'\\');
        if (!absolute) continue;
        if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
        const std::wstring candidate = folder + kLibrary;
        if (GetFileAttributesW(candidate.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
        // Its own folder too, for the libraries the client needs beside it.
        module = LoadLibraryExW(candidate.c_str(), nullptr,
                                LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
        if (module) return module;
        if (!foundOne) reason = reasonFor(GetLastError(), candidate);
        foundOne = true;
    }
    if (!foundOne) reason += " (looked beside the program, in the system folder and in the folders PATH names)";
    return nullptr;
}

// GetProcAddress's type says nothing of the function's; this one is cast to the right one.
using AnyFunction = void (*)();
AnyFunction anyFunction(FARPROC found) { return reinterpret_cast<AnyFunction>(found); }

ClientLibrary loadClient() {
    ClientLibrary client;
    std::string reason;
    HMODULE module = findClient(reason);
    if (module) {
        client.loaded = true;
#define FIREBIRD_RESOLVE(name)                                                                             \
    if (client.loaded) {                                                                                   \
        client.name = reinterpret_cast<decltype(client.name)>(anyFunction(GetProcAddress(module, #name))); \
        if (!client.name) {                                                                                \
            client.loaded = false;                                                                         \
            reason = "it has no function " #name " (a client of Firebird 2.5 or later is needed)";         \
        }                                                                                                  \
    }
        FIREBIRD_FUNCTIONS(FIREBIRD_RESOLVE)
#undef FIREBIRD_RESOLVE
        // The library stays loaded for the life of the process either way, as a linked one would.
    }
    if (!client.loaded) client.failure = "The Firebird client (fbclient.dll) could not be loaded: " + reason;
    return client;
}

const ClientLibrary& client() {
    static const ClientLibrary library = loadClient();
    return library;
}

// The status of a call that could not be made: an unavailable database, worded by
// fb_interpret below.
ISC_STATUS unavailable(ISC_STATUS* status) {
    status[0] = isc_arg_gds;
    status[1] = isc_unavailable;
    status[2] = isc_arg_end;
    return status[1];
}

// One database's part of a transaction start, as the client takes it.
struct TransactionPart {
    isc_db_handle* database;
    int parameterLength;
    const char* parameters;
};

}  // namespace

#define FORWARD_STATUS(name, ...)                    \
    const ClientLibrary& library = client();         \
    if (!library.loaded) return unavailable(status); \
    return library.name(status, __VA_ARGS__);

extern "C" {

ISC_STATUS ISC_EXPORT fb_cancel_operation(ISC_STATUS* status, isc_db_handle* database,
                                          ISC_USHORT option){FORWARD_STATUS(fb_cancel_operation, database, option)}

ISC_STATUS ISC_EXPORT fb_disconnect_transaction(ISC_STATUS* status, isc_tr_handle* transaction){
    FORWARD_STATUS(fb_disconnect_transaction, transaction)}

ISC_LONG ISC_EXPORT fb_interpret(ISC_SCHAR* buffer, unsigned int size, const ISC_STATUS** vector) {
    const ClientLibrary& library = client();
    if (library.loaded) return library.fb_interpret(buffer, size, vector);
    const ISC_STATUS* cursor = *vector;
    if (size == 0 || cursor[0] != isc_arg_gds || cursor[1] != isc_unavailable) return 0;
    const std::size_t length = std::min<std::size_t>(library.failure.size(), size - 1);
    std::memcpy(buffer, library.failure.data(), length);
    buffer[length] = '\0';
    *vector = cursor + 2;
    return static_cast<ISC_LONG>(length);
}

ISC_STATUS ISC_EXPORT fb_ping(ISC_STATUS* status, isc_db_handle* database){FORWARD_STATUS(fb_ping, database)}

ISC_STATUS ISC_EXPORT isc_attach_database(ISC_STATUS* status, short nameLength, const ISC_SCHAR* name,
                                          isc_db_handle* database, short parameterLength, const ISC_SCHAR* parameters){
    FORWARD_STATUS(isc_attach_database, nameLength, name, database, parameterLength, parameters)}

ISC_STATUS ISC_EXPORT isc_close_blob(ISC_STATUS* status, isc_blob_handle* blob){FORWARD_STATUS(isc_close_blob, blob)}

ISC_STATUS ISC_EXPORT isc_commit_transaction(ISC_STATUS* status, isc_tr_handle* transaction){
    FORWARD_STATUS(isc_commit_transaction, transaction)}

ISC_STATUS ISC_EXPORT
    isc_detach_database(ISC_STATUS* status, isc_db_handle* database){FORWARD_STATUS(isc_detach_database, database)}

ISC_STATUS ISC_EXPORT
    isc_dsql_allocate_statement(ISC_STATUS* status, isc_db_handle* database, isc_stmt_handle* statement){
        FORWARD_STATUS(isc_dsql_allocate_statement, database, statement)}

ISC_STATUS ISC_EXPORT isc_dsql_describe(ISC_STATUS* status, isc_stmt_handle* statement, unsigned short dialect,
                                        XSQLDA* area){FORWARD_STATUS(isc_dsql_describe, statement, dialect, area)}

ISC_STATUS ISC_EXPORT
    isc_dsql_describe_bind(ISC_STATUS* status, isc_stmt_handle* statement, unsigned short dialect,
                           XSQLDA* area){FORWARD_STATUS(isc_dsql_describe_bind, statement, dialect, area)}

ISC_STATUS ISC_EXPORT
    isc_dsql_execute(ISC_STATUS* status, isc_tr_handle* transaction, isc_stmt_handle* statement, unsigned short dialect,
                     const XSQLDA* area){FORWARD_STATUS(isc_dsql_execute, transaction, statement, dialect, area)}

ISC_STATUS ISC_EXPORT
    isc_dsql_execute2(ISC_STATUS* status, isc_tr_handle* transaction, isc_stmt_handle* statement,
                      unsigned short dialect, const XSQLDA* in,
                      const XSQLDA* out){FORWARD_STATUS(isc_dsql_execute2, transaction, statement, dialect, in, out)}

ISC_STATUS ISC_EXPORT
    isc_dsql_execute_immediate(ISC_STATUS* status, isc_db_handle* database, isc_tr_handle* transaction,
                               unsigned short length, const ISC_SCHAR* statement, unsigned short dialect,
                               const XSQLDA* area){
        FORWARD_STATUS(isc_dsql_execute_immediate, database, transaction, length, statement, dialect, area)}

ISC_STATUS ISC_EXPORT isc_dsql_fetch(ISC_STATUS* status, isc_stmt_handle* statement, unsigned short dialect,
                                     const XSQLDA* area){FORWARD_STATUS(isc_dsql_fetch, statement, dialect, area)}

ISC_STATUS ISC_EXPORT isc_dsql_free_statement(ISC_STATUS* status, isc_stmt_handle* statement, unsigned short option){
    FORWARD_STATUS(isc_dsql_free_statement, statement, option)}

ISC_STATUS ISC_EXPORT
    isc_dsql_prepare(ISC_STATUS* status, isc_tr_handle* transaction, isc_stmt_handle* statement, unsigned short length,
                     const ISC_SCHAR* text, unsigned short dialect, XSQLDA* area){
        FORWARD_STATUS(isc_dsql_prepare, transaction, statement, length, text, dialect, area)}

ISC_STATUS ISC_EXPORT isc_dsql_sql_info(ISC_STATUS* status, isc_stmt_handle* statement, short itemLength,
                                        const ISC_SCHAR* items, short bufferLength, ISC_SCHAR* buffer){
    FORWARD_STATUS(isc_dsql_sql_info, statement, itemLength, items, bufferLength, buffer)}

ISC_STATUS ISC_EXPORT
    isc_get_segment(ISC_STATUS* status, isc_blob_handle* blob, unsigned short* length, unsigned short bufferLength,
                    ISC_SCHAR* buffer){FORWARD_STATUS(isc_get_segment, blob, length, bufferLength, buffer)}

ISC_STATUS ISC_EXPORT
    isc_open_blob2(ISC_STATUS* status, isc_db_handle* database, isc_tr_handle* transaction, isc_blob_handle* blob,
                   ISC_QUAD* id, ISC_USHORT parameterLength, const ISC_UCHAR* parameters){
        FORWARD_STATUS(isc_open_blob2, database, transaction, blob, id, parameterLength, parameters)}

ISC_STATUS ISC_EXPORT isc_rollback_transaction(ISC_STATUS* status, isc_tr_handle* transaction){
    FORWARD_STATUS(isc_rollback_transaction, transaction)}

// A variable argument list cannot be handed on: its parts go to isc_start_multiple, which
// takes the same (database, parameter length, parameters) triples as an array.
ISC_STATUS ISC_EXPORT_VARARG isc_start_transaction(ISC_STATUS* status, isc_tr_handle* transaction, short count, ...) {
    const ClientLibrary& library = client();
    if (!library.loaded) return unavailable(status);
    std::vector<TransactionPart> parts(count > 0 ? static_cast<std::size_t>(count) : 0);
    va_list arguments;
    va_start(arguments, count);
    for (TransactionPart& part : parts) {
        part.database = va_arg(arguments, isc_db_handle*);
        part.parameterLength = va_arg(arguments, int);
        part.parameters = va_arg(arguments, const char*);
    }
    va_end(arguments);
    return library.isc_start_multiple(status, transaction, count, parts.data());
}

// The calls without a status vector come only after an attach, which needs the library;
// should one come without it, it gives nothing rather than fail.
ISC_LONG ISC_EXPORT isc_sqlcode(const ISC_STATUS* status) {
    const ClientLibrary& library = client();
    if (library.loaded) return library.isc_sqlcode(status);
    return -904;  // what Firebird gives an unavailable database
}

void ISC_EXPORT isc_decode_sql_date(const ISC_DATE* date, void* time) {
    const ClientLibrary& library = client();
    if (library.loaded)
        library.isc_decode_sql_date(date, time);
    else
        std::memset(time, 0, sizeof(std::tm));
}

void ISC_EXPORT isc_decode_sql_time(const ISC_TIME* clock, void* time) {
    const ClientLibrary& library = client();
    if (library.loaded)
        library.isc_decode_sql_time(clock, time);
    else
        std::memset(time, 0, sizeof(std::tm));
}

void ISC_EXPORT isc_encode_sql_date(const void* time, ISC_DATE* date) {
    const ClientLibrary& library = client();
    if (library.loaded)
        library.isc_encode_sql_date(time, date);
    else
        *date = 0;
}

ISC_LONG ISC_EXPORT isc_vax_integer(const ISC_SCHAR* bytes, short length) {
    const ClientLibrary& library = client();
    return library.loaded ? library.isc_vax_integer(bytes, length) : 0;
}

}  // extern "C"
