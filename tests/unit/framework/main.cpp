#include <gtest/gtest.h>

#include <QCoreApplication>

// The network, queue and timer tests run on this application's event loop.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
