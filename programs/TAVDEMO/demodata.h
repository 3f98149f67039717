#pragma once
// The sample shop of a demo installation: fictional customers whose points come
// in through the real card import, the classification sample sets, one
// terminal file not yet taken in, and a direct-mail and an e-mail campaign.
#include <QString>

// Fills the installation the context points at; the message of what failed, or "".
QString fillDemoShop(int customers);
