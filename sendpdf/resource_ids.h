/* The extension's resource numbers, fallback menu texts and registry
   scripts, shared by its code and its Windows resource script
   (sendpdf.rc, which the resource compiler reads: C preprocessor only). */
#pragma once

#define ZV_IDS_CONVERT_TO_PDF 102
#define ZV_IDS_COMBINE_FILES 104
#define ZV_IDB_CONVERT_TO_PDF 201
#define ZV_IDB_COMBINE_FILES 202
#define ZV_IDR_CLASS_SCRIPT 106
#define ZV_IDR_APPID_SCRIPT 107
#define ZV_IDR_TYPE_LIBRARY 1

#define ZV_TEXT_CONVERT_TO_PDF "Convert to PDF in Zelvo KestravPDF"
#define ZV_TEXT_COMBINE_FILES "Combine supported files in Zelvo KestravPDF..."

/* Script 106, the class, and 107, the application id, one line a call:
     KEY(depth, mode, name)              a key without a default value
     KEY_TEXT(depth, mode, name, text)   a key with its default value
     VALUE(depth, name, text)            a named text value of the key above
   Modes: Plain, Kept (never removed), Replaced (deleted with its subtree
   before it is written, and on removal). %MODULE% is the module's full path,
   %APPID% the application id's text. */
#define ZV_SENDPDF_CLASS_SCRIPT(KEY, KEY_TEXT, VALUE)                                \
  KEY(0, Kept, "CLSID")                                                              \
  KEY_TEXT(1, Replaced, "{C5269811-4A29-4818-A4BB-111F9FC63A5F}", "ConvertToPDF Class") \
  KEY_TEXT(2, Plain, "ProgID", "Sendpdf.ConvertToP.1")                               \
  KEY_TEXT(2, Plain, "VersionIndependentProgID", "Sendpdf.ConvertToPDF")             \
  KEY(2, Replaced, "Programmable")                                                   \
  KEY_TEXT(2, Plain, "InprocServer32", "%MODULE%")                                   \
  VALUE(3, "ThreadingModel", "Apartment")                                            \
  KEY_TEXT(2, Plain, "TypeLib", "{F40A6788-6700-4A98-A209-0A91DB61498E}")            \
  KEY(0, Kept, "*")                                                                  \
  KEY(1, Kept, "ShellEx")                                                            \
  KEY(2, Kept, "ContextMenuHandlers")                                                \
  KEY_TEXT(3, Replaced, "Zelvo_ConvertToPDF", "{C5269811-4A29-4818-A4BB-111F9FC63A5F}")

#define ZV_SENDPDF_APPID_SCRIPT(KEY, KEY_TEXT, VALUE) \
  KEY(0, Kept, "AppID")                               \
  KEY_TEXT(1, Plain, "%APPID%", "Sendpdf")            \
  KEY(1, Plain, "Sendpdf.DLL")                        \
  VALUE(2, "AppID", "%APPID%")
