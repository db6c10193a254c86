#pragma once

class QThreadPool;

// The threads that wait on ssh, the Secret Service and other processes. Qt's raster
// engine splits large fills across QThreadPool::globalInstance() and the painting
// thread waits for every part: with the global pool's threads all waiting on a slow
// host or on a question in the keyring's window, a repaint would wait for them too.
// Drained when the application object is destroyed, as the global pool is.
QThreadPool& blockingPool();
