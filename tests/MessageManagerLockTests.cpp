#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// JUCE's VST3 client on Linux locks the message manager when a view is
// removed or an instance released, and the host often does both on the
// message thread itself. The lock it takes there must let go of the lock
// object again: one that the message thread has held stays open to others.
TEST (MessageManagerLock, HeldOnTheMessageThreadThenFreeForOthers)
{
    auto* messageManager = juce::MessageManager::getInstance();
    ASSERT_TRUE (messageManager->isThisTheMessageThread());

    const juce::MessageManager::Lock lock;

    {
        const juce::MessageManager::Lock::ScopedLockType onMessageThread (lock);
    }

    std::atomic<bool> entered { false };

    // Another thread gets the lock once this thread dispatches its blocking message.
    std::thread other ([&]
    {
        if (lock.tryEnter())
        {
            entered = true;
            lock.exit();
        }

        juce::MessageManager::getInstance()->stopDispatchLoop();
    });

    messageManager->runDispatchLoop();
    other.join();

    EXPECT_TRUE (entered.load());
}
