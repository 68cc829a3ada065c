#pragma once
// The App's picture of the connected node and wallet; it lives with the
// headless services so that the refresh jobs can build its records.
#include "services/wallet_state.h"
