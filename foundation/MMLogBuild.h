#pragma once

// The build date and time the log's first line names, so that other header
// lines of the log agree with it.

#ifdef __cplusplus
extern "C" {
#endif

const char* MMLogBuildDate(void);
const char* MMLogBuildTime(void);

#ifdef __cplusplus
}
#endif
