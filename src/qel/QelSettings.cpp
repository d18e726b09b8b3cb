/*
 * Defines the one shared settings record, starting with its header defaults.
 */
#include "qel/QelSettings.h"

QelRenderSettings theQelRenderSettings;
