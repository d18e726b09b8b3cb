// The platform layer in one include: window records, the message queue, input
// state, message boxes and system services.
#pragma once

#include "platform/Constants.h"
#include "platform/Input.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/System.h"
#include "platform/Window.h"
