Credits = { { Title = "T", Data = { "a", 5 }, Image = "data:config/x" }, { Image = "ok.png" } }
Presentation = { legal_text = "$7300003" }
