#pragma once
// Every failed settings save raises an error notice: a change that could not
// be written is lost at exit. App::init installs it.

namespace quorvex {

void noticeFailedSettingsSaves();

}  // namespace quorvex
