#pragma once
// An object of a class the program registers in its class table, made as a plug-in makes it.
#include "platform/com_ptr.h"
#include "plugin_api/tk_plugin.h"

#include <gtest/gtest.h>

template <class Interface>
ComPtr<Interface> CreateByClsid(const CLSID& clsid, const IID& iid)
{
    ComPtr<Interface> made;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, made.OutVoid()), S_OK);
    return made;
}
