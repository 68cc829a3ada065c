#pragma once
// The outcome of one light-wallet console command, as the light-wallet
// controller hands it to the console.
#include <string>

namespace quorvex::wallet {

struct LiteConsoleResult {
    std::string command;  // the whole line as it was given to the controller
    std::string output;   // the back end's reply, or its error text ("command failed" when it gave none)
    bool ok = false;      // the back end answered without error
};

}  // namespace quorvex::wallet
