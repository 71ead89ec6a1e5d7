cursorlist = 'ui-attack'
