// Everything the platform declares, in one include.
#pragma once

#include "rma/buffer.h"
#include "rma/class_factory.h"
#include "rma/entry.h"
#include "rma/error_messages.h"
#include "rma/file_format.h"
#include "rma/file_object.h"
#include "rma/guids.h"
#include "rma/packet.h"
#include "rma/plugin.h"
#include "rma/result.h"
#include "rma/types.h"
#include "rma/unknown.h"
#include "rma/values.h"
