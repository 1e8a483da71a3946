// Signals during a capture: the handlers only count and wake. SIGINT ends the show and keeps
// the file of what was rendered (a second one gives up); SIGTERM, SIGHUP and SIGQUIT give up
// at once: no file, status 128 + the signal's number. SIGPIPE is ignored (a gone ffmpeg shows
// as EPIPE).
#pragma once

// Installs the handlers and a fresh wake pipe (also in a forked child); Restore puts back
// what was there before Install.
void InstallCaptureSignals();
void RestoreCaptureSignals();
int CaptureInterrupts();       // SIGINTs since Install
int CaptureEndingSignal();     // the first of SIGTERM, SIGHUP, SIGQUIT since Install; 0 none
bool CaptureAbandoned();       // an ending signal or a second SIGINT
int CaptureWakeFd();           // readable after any of them
bool CaptureSignalsInstalled();  // between Install and Restore (any thread may ask)
// Gives up as an ending signal would, without one (a failing part of the capture stops the rest).
void RaiseCaptureAbandon();
