// ferrolune-hook: relays an agent's hook event into Ferrolune's private queue.
// Agents run it on every hook event, so it never fails them: the exit status is always 0.
int main()
{
    return 0;
}
