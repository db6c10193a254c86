#pragma once

#include <libsecret/secret.h>

// A SecretService whose prompts tell the running DeadlineLoop that the service is now
// waiting for a person (DeadlineLoop::promptShown), so that only that wait gets the
// long limit. libsecret routes every prompt (unlocking, creating, deleting) through
// the service class's prompt_async, which this type extends and then hands on.
// Pass the type to secret_service_open.
GType promptWatchingServiceType();
