#pragma once
// What the App asks of the shell, filled in before App::init: texture
// loading, the theme effects' switches and window-wide effects, and the
// frame-time log. The program adds the acrylic seams itself; tests and
// benchmarks that draw the real App get the rest from here.
namespace quorvex {
class App;
}

namespace quorvex::shell {

void installAppShellHooks(App& app);

}  // namespace quorvex::shell
