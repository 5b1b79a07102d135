/*
 * Loads a plug-in library in stages: the ELF header is checked before dlopen, then the exports are
 * looked up, then the interface version is compared. A failure at any stage goes through Fail,
 * which unloads the library and keeps the reason, so Open leaves the function pointers set only
 * when it succeeds.
 */
#include "platform/plugin_module.h"

#include "platform/text_encoding.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The identification bytes and the machine field of an ELF header; false when unreadable.
bool ReadElfIdentity(const char* utf8Path, unsigned char ident[EI_NIDENT], std::uint16_t* machine)
{
    int fd = ::open(utf8Path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Sixteen identification bytes, two of e_type and two of e_machine: 20 bytes in all.
    unsigned char header[EI_NIDENT + 4];
    ssize_t got = ::read(fd, header, sizeof header);
    ::close(fd);
    // A file too short to hold e_machine counts as unreadable.
    if (got != static_cast<ssize_t>(sizeof header)) return false;
    std::memcpy(ident, header, EI_NIDENT);
    // e_machine follows e_type; both are in the file's byte order, which must be ours anyway.
    std::memcpy(machine, header + EI_NIDENT + 2, 2);
    return true;
}

}  // namespace

bool IsElfForThisMachine(const std::string& path)
{
    unsigned char own[EI_NIDENT];
    unsigned char theirs[EI_NIDENT];
    std::uint16_t ownMachine = 0;
    std::uint16_t theirMachine = 0;
    // The running program's own header is the reference, so no machine constant has to be named
    // here.
    if (!ReadElfIdentity("/proc/self/exe", own, &ownMachine)) return false;
    if (!ReadElfIdentity(GbkToUtf8(path).c_str(), theirs, &theirMachine)) return false;
    // The type of ELF file is not looked at, so an executable passes here and is left to dlopen to
    // judge.
    return std::memcmp(theirs, ELFMAG, SELFMAG) == 0 && theirs[EI_CLASS] == own[EI_CLASS] &&
           theirs[EI_DATA] == own[EI_DATA] && theirMachine == ownMachine;
}

bool PluginModule::Fail(std::string error)
{
    // Close leaves m_error alone, so the reason outlives the unloading.
    Close();
    m_error = std::move(error);
    return false;
}

bool PluginModule::Open(const std::string& path)
{
    Close();
    m_error.clear();
    if (!IsElfForThisMachine(path)) return Fail("不是本机可用的共享库");
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL keeps
    // the plug-in's symbols from resolving those of libraries loaded after it.
    m_handle = ::dlopen(GbkToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* why = ::dlerror();
        return Fail("无法加载: " + Utf8ToGbk(why != nullptr ? why : ""));
    }
    auto version = reinterpret_cast<TKDllGetPluginAbiVersion>(::dlsym(m_handle, "DllGetPluginAbiVersion"));
    registerServer = reinterpret_cast<TKDllRegisterServer>(::dlsym(m_handle, "DllRegisterServer"));
    getPluginClsids = reinterpret_cast<TKDllGetPluginClsids>(::dlsym(m_handle, "DllGetPluginClsids"));
    getClassObject = reinterpret_cast<TKDllGetClassObject>(::dlsym(m_handle, "DllGetClassObject"));
    canUnloadNow = reinterpret_cast<TKDllCanUnloadNow>(::dlsym(m_handle, "DllCanUnloadNow"));
    // Names the first missing export in this order, even when several are absent.
    const char* missing = version == nullptr           ? "DllGetPluginAbiVersion"
                          : registerServer == nullptr  ? "DllRegisterServer"
                          : getPluginClsids == nullptr ? "DllGetPluginClsids"
                          : getClassObject == nullptr  ? "DllGetClassObject"
                          : canUnloadNow == nullptr    ? "DllCanUnloadNow"
                                                       : nullptr;
    if (missing != nullptr) return Fail(std::string("缺少导出函数 ") + missing);
    // The one export called during Open; it is asked before any caller can use the other pointers.
    std::uint32_t theirs = version();
    if (theirs != TK_PLUGIN_ABI_VERSION) {
        char text[120];
        std::snprintf(text, sizeof text, "插件接口版本为 %u, 本程序需要版本 %u", theirs,
                      TK_PLUGIN_ABI_VERSION);
        return Fail(text);
    }
    return true;
}

// May be called repeatedly. The pointers are cleared because they lead into code that dlclose may
// unmap.
void PluginModule::Close()
{
    if (m_handle != nullptr) ::dlclose(m_handle);
    m_handle = nullptr;
    registerServer = nullptr;
    getPluginClsids = nullptr;
    getClassObject = nullptr;
    canUnloadNow = nullptr;
}
