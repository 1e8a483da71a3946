// Every host topic at once, for tests and benchmarks that use several; host code includes
// the topic headers it needs.
#pragma once

#include "host/capture/capture.h"
#include "host/export/export_assets.h"
#include "host/files/png_file.h"
#include "host/session/benchmark.h"
#include "host/session/frame_scaler.h"
#include "host/session/headless_host.h"
#include "host/session/options.h"
#include "host/session/screenshots.h"
#include "host/session/session.h"
