// Runs at game start in the game script machine.
print("autoexec ok");
