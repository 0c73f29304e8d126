#pragma once
// What a tooltip says where the desktop lacks what a control needs.

namespace pellory::ui {

inline constexpr const char* kNoStayingOnTop = "This desktop does not let windows stay on top";
inline constexpr const char* kNoNotificationArea = "This desktop has no notification area";

} // namespace pellory::ui
