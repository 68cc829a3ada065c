#pragma once
// What the send page's files share: the schema reads of tabs.send, the
// scale, the section label and the record of the latest frame.
#include <imgui.h>

#include "ui/pages/send/send_page.h"

namespace quorvex::ui::send_parts {

inline constexpr const char* kSection = "tabs.send";

// Size of a tabs.send key as stored; -1 when a theme removed it.
float size(const char* key);
// The layout scale s; 1 before any scale is known.
float scale();
// The density D where the cursor stands now.
float density();
// Overline label in on-surface-medium.
void sectionLabel(const char* key);
SendPageRecord& record();

}  // namespace quorvex::ui::send_parts
