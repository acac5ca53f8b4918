#pragma once

// The process-wide log: one file written line by line from any thread.
// Logging is off until MMLogEnable(1); callers of the interface layer put
// "[UI] " in front of their messages. Never pass outside text as the format:
// write it through "%s".

#ifdef __cplusplus
extern "C" {
#endif

void MMLogEnable(int on);
int MMLogInit(const char* folder, const char* name);
void MMLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
int MMLogClose(void);

#ifdef __cplusplus
}
#endif
