// Every host topic at once, for tests and benchmarks that use several; host code includes
// the topic headers it needs.
#pragma once

#include "host/benchmark.h"
#include "host/capture.h"
#include "host/export_assets.h"
#include "host/frame_scaler.h"
#include "host/headless.h"
#include "host/options.h"
#include "host/png_file.h"
#include "host/screenshots.h"
#include "host/session.h"
