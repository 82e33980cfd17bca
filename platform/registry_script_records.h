/* Registry scripts carried as module resources of type "REGISTRY": the
   script's lines (platform/registry_script.h) as a series of UTF-16 units.
   The first unit is the format, 1; then each line is
     depth, kind (0 key, 1 value), mode (0 plain, 1 kept, 2 replaced),
     the name's units and a zero unit,
     1 and the text's units and a zero unit when the line has a text, else 0.
   This file is read by the resource compiler as well: C preprocessor only.
   A resource script writes a script with the ZV_RC_... macros, each of
   which adds one line:
     106 REGISTRY BEGIN ZV_RC_SCRIPT_FORMAT ZV_RC_KEY(0, Kept, "CLSID") ... END */
#pragma once

#define ZV_RC_SCRIPT_FORMAT 1
#define ZV_RC_MODE_Plain 0
#define ZV_RC_MODE_Kept 1
#define ZV_RC_MODE_Replaced 2
#define ZV_RC_KEY(depth, mode, name) , depth, 0, ZV_RC_MODE_##mode, L##name, 0, 0
#define ZV_RC_KEY_TEXT(depth, mode, name, text) , depth, 0, ZV_RC_MODE_##mode, L##name, 0, 1, L##text, 0
#define ZV_RC_VALUE(depth, name, text) , depth, 1, 0, L##name, 0, 1, L##text, 0
