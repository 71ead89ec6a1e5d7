-- "system\animator_attachment": attaches or detaches the ABP named by the context's argument
-- variables "enable" and "attachment_name" (set by the command that starts it).
name = "system\\animator_attachment"
commands = {
    { command = "animator_attachment", time = 0,
      args = { { name = "enable", value = "%enable" },
               { name = "attachment_name", value = "%attachment_name" } } },
}
