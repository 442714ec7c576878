// The module's one export. The host finds it by name and calls it to create
// the component.
#pragma once

#include "rma/unknown.h"

#define RMA_ENTRY_NAME "RMACreateInstance"

extern "C" {
using RMACreateInstanceFunction = rma::PN_RESULT(RMA_STDCALL*)(rma::IUnknown** object);
}
