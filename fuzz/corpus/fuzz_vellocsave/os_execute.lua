1os.execute("echo owned")
