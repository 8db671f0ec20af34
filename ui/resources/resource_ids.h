// resource_ids.h -- ids of the dialog templates, their controls and the icon, shared by C++ and the resource scripts
#pragma once

#define IDI_SETUP 128

#define IDD_LANGUAGE 204
#define IDC_LANGUAGE_LIST 1000
#define IDC_LANGUAGE_PROMPT 1006
